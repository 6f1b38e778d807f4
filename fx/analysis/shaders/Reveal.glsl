// Motion history at the stabilised input's size: texels where at least three of their
// nine neighbours changed since the last frame, with a soft trail that fades.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

float changedAt( vec2 q )
{
	vec4 c = texture( curTex, q );
	vec4 p = texture( prevTex, q );
	float change = max( abs( fxLuma( c.rgb ) - fxLuma( p.rgb ) ), abs( c.a - p.a ) * 0.8 );
	return change >= thr ? 1.0 : 0.0;
}

void main()
{
	float n = 0.0;
	for( int j = -1; j <= 1; j++ )
		for( int i = -1; i <= 1; i++ )
			n += changedAt( uv + vec2( i, j ) * texel );
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texture( histTex, uv ).r
	         + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
	                   + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
	fragColor = vec4( max( raw, hb * decay ), raw, 0.0, 1.0 );
}
