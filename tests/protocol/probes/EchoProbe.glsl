// The newest past frame over the whole output.
void main()
{
	fragColor = echoAt( 0, i_uv / maxUV );
}
