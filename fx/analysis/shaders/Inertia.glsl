// The spring displacement low-passed over nine taps on a golden-angle spiral, round in
// aspect space; the main pass reads it to move the effect with the body.
uniform sampler2D physTex;
uniform float aspYX;

void main()
{
	vec2 sum = vec2( 0.0 );
	for( int k = 0; k < 9; k++ )
	{
		float angle = 2.39996 * float( k );
		float radius = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
		vec2 offset = vec2( cos( angle ) * radius * aspYX, sin( angle ) * radius );
		sum += texture( physTex, clamp( uv + offset, 0.0, 1.0 ) ).ba * ( k == 0 ? 2.0 : 1.0 );
	}
	fragColor = vec4( sum / 10.0, 0.0, 1.0 );
}
