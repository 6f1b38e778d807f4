// The input, unchanged.
void main()
{
	fragColor = texture( inputTexture, i_uv );
}
